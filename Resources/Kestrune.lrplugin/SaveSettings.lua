-- Kestrune plug-in: SaveSettings.
-- The simulated plug-in plays this part at run time; this script does nothing.
local SaveSettings = {}

return SaveSettings
