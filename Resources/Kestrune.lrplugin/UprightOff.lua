-- Kestrune plug-in: UprightOff.
-- The simulated plug-in plays this part at run time; this script does nothing.
local UprightOff = {}

return UprightOff
