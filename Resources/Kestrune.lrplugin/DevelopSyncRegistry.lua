-- Kestrune plug-in: DevelopSyncRegistry.
-- The simulated plug-in plays this part at run time; this script does nothing.
local DevelopSyncRegistry = {}

return DevelopSyncRegistry
