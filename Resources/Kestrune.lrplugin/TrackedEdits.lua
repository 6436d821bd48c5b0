-- Kestrune plug-in: TrackedEdits.
-- The simulated plug-in plays this part at run time; this script does nothing.
local TrackedEdits = {}

return TrackedEdits
