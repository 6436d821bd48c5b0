-- Kestrune plug-in: CloseAdjust.
-- The simulated plug-in plays this part at run time; this script does nothing.
local CloseAdjust = {}

return CloseAdjust
