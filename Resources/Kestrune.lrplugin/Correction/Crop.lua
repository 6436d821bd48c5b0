-- Kestrune correction module: Crop.
-- The simulated plug-in plays this part at run time; this script does nothing.
local Crop = {}

return Crop
