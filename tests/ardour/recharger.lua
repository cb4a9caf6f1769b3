-- Second Ardour process: the saved session loaded again. Ardour's controls
-- and the plug-ins must hold the saved values, and both tracks still sound.
dofile (os.getenv ("ORVANE_ARDOUR_SCRIPTS") .. "/commun.lua")

demarrer_moteur ()
assert (load_session (os.getenv ("ORVANE_SESSION"), "orvane"), "no session")

for _, nom in ipairs ({ "Stereo", "Mono" }) do
  local route = Session:route_by_name (nom)
  local pi = orvane_de (route)
  if pi == nil then
    ligne ("ERREUR pas_de_plugin", nom)
  else
    route:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
    local vues = controles_ardour ()
    for _, r in ipairs (reglages_ardour) do
      ligne ("RECHARGE", nom, r[1], vues[nom][r[1]], interne (pi, r[1]))
    end
    ligne ("RECHARGE", nom, "Mix", vues[nom]["Mix"], interne (pi, "Mix"))
    flux (route, pi, nom)
    pics (route, nom)
  end
end
close_session ()
