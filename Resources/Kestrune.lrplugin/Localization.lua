-- Kestrune plug-in: Localization.
-- The simulated plug-in plays this part at run time; this script does nothing.
local Localization = {}

return Localization
