-- Kestrune plug-in: AutoExposure.
-- The simulated plug-in plays this part at run time; this script does nothing.
local AutoExposure = {}

return AutoExposure
