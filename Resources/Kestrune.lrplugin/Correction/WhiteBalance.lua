-- Kestrune correction module: WhiteBalance.
-- The simulated plug-in plays this part at run time; this script does nothing.
local WhiteBalance = {}

return WhiteBalance
