-- Kestrune correction module: CropRuntime.
-- The simulated plug-in plays this part at run time; this script does nothing.
local CropRuntime = {}

return CropRuntime
