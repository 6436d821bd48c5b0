-- Kestrune plug-in: RelativeAdjust.
-- The simulated plug-in plays this part at run time; this script does nothing.
local RelativeAdjust = {}

return RelativeAdjust
