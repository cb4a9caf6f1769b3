-- First Ardour process: a new session with a stereo and a mono track (both
-- Strict I/O), an Orvane on each, Ardour's own settings, the meters, a save,
-- then the leader's change as Ardour sees it. Paths come from the shell
-- script through the environment.
dofile (os.getenv ("ORVANE_ARDOUR_SCRIPTS") .. "/commun.lua")

local dossier = os.getenv ("ORVANE_SESSION")
local signaux = os.getenv ("ORVANE_SIGNAUX") -- the folder of the files the shell script and this one exchange

demarrer_moteur ()
assert (create_session (dossier, "orvane", 48000), "no session")

local pistes = {}
for _, p in ipairs ({ { "Stereo", 2 }, { "Mono", 1 } }) do
  local tl = Session:new_audio_track (p[2], 2, nil, 1, p[1], ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  local route = tl:front ()
  route:set_strict_io (true)
  local plug = ARDOUR.LuaAPI.new_plugin (Session, "Orvane", ARDOUR.PluginType.VST3, "")
  if plug:isnil () then ligne ("ERREUR pas_de_plugin") os.exit (1) end
  route:add_processor_by_index (plug, 0, nil, true)
  route:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
  pistes[#pistes + 1] = { nom = p[1], route = route, pi = orvane_de (route) }
end

montrer_parametres (pistes[1].pi, "Stereo")

for _, p in ipairs (pistes) do
  for _, r in ipairs (reglages_ardour) do regler (p.pi, r[1], r[2]) end
end

dormir_ms (500)
for _, p in ipairs (pistes) do
  flux (p.route, p.pi, p.nom)
  pics (p.route, p.nom)
end
local vues = controles_ardour ()
for _, p in ipairs (pistes) do
  for _, r in ipairs (reglages_ardour) do
    ligne ("VALEUR", p.nom, r[1], vues[p.nom][r[1]], interne (p.pi, r[1]))
  end
end

-- Saved: from here on, only the leader changes anything.
local mix = {}
for _, p in ipairs (pistes) do mix[p.nom] = vues[p.nom]["Mix"] end
Session:save_state ("", false, false, false, false, false)
ligne ("ENREGISTRE", maintenant_ms ())
marquer (signaux .. "/pret")

-- The shell script sends the leader's "regler" to every member, then says so.
local limite = maintenant_ms () + 60000
while not existe (signaux .. "/envoye") and maintenant_ms () < limite do dormir_ms (10) end
local envoi = maintenant_ms ()
ligne ("ENVOI", envoi)

-- Ardour's controls looked at every 50 ms or so (a save takes a few ms) for 5 s.
local restants = #pistes
local vus = {}
limite = envoi + 5000
while restants > 0 and maintenant_ms () < limite do
  vues = controles_ardour ()
  for _, p in ipairs (pistes) do
    if not vus[p.nom] and vues[p.nom]["Mix"] ~= mix[p.nom] then
      vus[p.nom] = true
      restants = restants - 1
      ligne ("CHANGE", p.nom, maintenant_ms () - envoi, mix[p.nom], vues[p.nom]["Mix"])
    end
  end
  dormir_ms (50)
end
for _, p in ipairs (pistes) do
  if not vus[p.nom] then ligne ("INCHANGE", p.nom, "control", vues[p.nom]["Mix"], "plug-in", interne (p.pi, "Mix")) end
end

-- Saved with the leader's values: the reload checks them. Session changes
-- before this point came from the leader.
dormir_ms (1000)
ligne ("AVANT_SECONDE", maintenant_ms ())
vues = controles_ardour ()
for _, p in ipairs (pistes) do
  ligne ("MIX", p.nom, vues[p.nom]["Mix"], interne (p.pi, "Mix"))
end
Session:save_state ("", false, false, false, false, false)

-- The host's own change after the leader's: the mono track's Mix back to
-- where it was. The shell script reads the instance's value from the leader.
regler (pistes[2].pi, "Mix", mix["Mono"])
ligne ("REMIS", "Mono", mix["Mono"])
marquer (signaux .. "/remis")
limite = maintenant_ms () + 20000
while not existe (signaux .. "/fin") and maintenant_ms () < limite do dormir_ms (20) end
close_session ()
