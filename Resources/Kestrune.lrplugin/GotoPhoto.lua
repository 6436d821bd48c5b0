-- Kestrune plug-in: GotoPhoto.
-- The simulated plug-in plays this part at run time; this script does nothing.
local GotoPhoto = {}

return GotoPhoto
