-- Kestrune plug-in: QuickSync.
-- The simulated plug-in plays this part at run time; this script does nothing.
local QuickSync = {}

return QuickSync
