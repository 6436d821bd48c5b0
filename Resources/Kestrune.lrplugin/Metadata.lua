-- Kestrune plug-in: Metadata.
-- The simulated plug-in plays this part at run time; this script does nothing.
local Metadata = {}

return Metadata
