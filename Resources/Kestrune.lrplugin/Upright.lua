-- Kestrune plug-in: Upright.
-- The simulated plug-in plays this part at run time; this script does nothing.
local Upright = {}

return Upright
