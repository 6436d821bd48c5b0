-- Kestrune plug-in: UpdateAISettings.
-- The simulated plug-in plays this part at run time; this script does nothing.
local UpdateAISettings = {}

return UpdateAISettings
