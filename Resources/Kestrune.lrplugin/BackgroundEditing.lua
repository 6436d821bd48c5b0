-- Kestrune plug-in: BackgroundEditing.
-- The simulated plug-in plays this part at run time; this script does nothing.
local BackgroundEditing = {}

return BackgroundEditing
