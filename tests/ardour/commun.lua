-- What both session scripts share: the Dummy backend (its capture ports play
-- a sine), the two tracks, their Orvane, its controls, the meters, and the
-- lines the shell script reads ("CLE valeur ...").

function ligne (...)
  local t = {}
  for _, v in ipairs ({ ... }) do t[#t + 1] = tostring (v) end
  print (table.concat (t, " "))
  io.stdout:flush ()
end

function maintenant_ms ()
  return ARDOUR.LuaAPI.monotonic_time () // 1000
end

function dormir_ms (ms)
  ARDOUR.LuaAPI.usleep (ms * 1000)
end

function existe (chemin)
  local f = io.open (chemin, "r")
  if f then f:close () return true end
  return false
end

function marquer (chemin)
  local f = assert (io.open (chemin, "w"))
  f:write ("1\n")
  f:close ()
end

function demarrer_moteur ()
  local b = AudioEngine:set_backend ("None (Dummy)", "", "")
  assert (b, "no Dummy backend")
  b:set_device_name ("Sine Wave")
end

function orvane_de (route)
  local i = 0
  while true do
    local proc = route:nth_plugin (i)
    if proc:isnil () then return nil end
    local pi = proc:to_insert ()
    if not pi:isnil () and pi:plugin (0):name () == "Orvane" then return pi end
    i = i + 1
  end
end

-- The plug-in's parameter number for a name Ardour shows (the VST3 title).
function numero (pi, nom)
  local plug = pi:plugin (0)
  for i = 0, plug:parameter_count () - 1 do
    if plug:parameter_label (i) == nom then return i end
  end
  error ("no parameter " .. nom)
end

-- Ardour's own control of that parameter (what setting it goes through).
function controle (pi, nom)
  local ac = pi:to_automatable ():automation_control (
    Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, numero (pi, nom)), false)
  assert (not ac:isnil ())
  return ac
end

-- The values of every track's Orvane controls as Ardour holds them: what
-- its generic view shows and its session file keeps. Lua's get_value reads
-- the plug-in instead, so they are read from a crash-recovery save of the
-- session (".pending"), which leaves its modified state as it is.
function controles_ardour ()
  Session:save_state ("", true, false, false, false, false)
  local dossier = Session:path ()
  if dossier:sub (-1) ~= "/" then dossier = dossier .. "/" end
  local f = assert (io.open (dossier .. Session:snap_name () .. ".pending", "r"))
  local texte = f:read ("a")
  f:close ()
  local valeurs = {}
  for route in texte:gmatch ('<Route .-</Route>') do
    local piste = route:match ('name="([^"]*)"')
    local orvane = route:match ('<Processor[^>]-name="Orvane".-</Processor>')
    if piste and orvane then
      valeurs[piste] = {}
      for nom, valeur in orvane:gmatch ('<Controllable name="([^"]*)"[^>]-value="([^"]*)"') do
        valeurs[piste][nom] = tonumber (valeur)
      end
    end
  end
  return valeurs
end

-- The value the plug-in instance itself reports.
function interne (pi, nom)
  local v = ARDOUR.LuaAPI.get_plugin_insert_param (pi, numero (pi, nom), true)
  return v
end

function regler (pi, nom, valeur)
  controle (pi, nom):set_value (valeur, PBD.GroupControlDisposition.NoGroup)
end

function montrer_parametres (pi, piste)
  local plug = pi:plugin (0)
  for i = 0, plug:parameter_count () - 1 do
    ligne ("PARAMETRE", piste, i, plug:parameter_label (i))
  end
end

-- Peak of each output channel of the track over the last second, in dB
-- (-inf: exactly silent). The meter is after the fader, so after the plug-in.
function pics (route, piste)
  route:peak_meter ():reset_max ()
  dormir_ms (1000)
  local n = route:peak_meter ():output_streams ():n_audio ()
  for c = 0, n - 1 do
    local db = route:peak_meter ():meter_level (c, ARDOUR.MeterType.MeterMaxPeak)
    ligne ("PIC", piste, c, string.format ("%.1f", db))
  end
end

function flux (route, pi, piste)
  ligne ("FLUX", piste, pi:input_streams ():n_audio (), pi:output_streams ():n_audio (),
         route:strict_io () and "strict" or "flexible")
end

-- The settings Ardour itself gives each track's Orvane before saving: what a
-- reload must bring back, in Ardour's controls and in the plug-in.
reglages_ardour = { { "Decay", 0.5 }, { "Type", 1 } }
