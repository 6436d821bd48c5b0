-- Kestrune plug-in: Settings.
-- The simulated plug-in plays this part at run time; this script does nothing.
local Settings = {}

return Settings
