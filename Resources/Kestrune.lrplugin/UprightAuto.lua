-- Kestrune plug-in: UprightAuto.
-- The simulated plug-in plays this part at run time; this script does nothing.
local UprightAuto = {}

return UprightAuto
