-- Kestrune plug-in: TrackedEditsCore.
-- The simulated plug-in plays this part at run time; this script does nothing.
local TrackedEditsCore = {}

return TrackedEditsCore
