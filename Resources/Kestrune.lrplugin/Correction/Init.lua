-- Kestrune correction module: Init.
-- The simulated plug-in plays this part at run time; this script does nothing.
local Init = {}

return Init
