-- Kestrune plug-in: SyncBlocks.
-- The simulated plug-in plays this part at run time; this script does nothing.
local SyncBlocks = {}

return SyncBlocks
