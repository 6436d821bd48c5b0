-- Kestrune plug-in: RestoreSettings.
-- The simulated plug-in plays this part at run time; this script does nothing.
local RestoreSettings = {}

return RestoreSettings
