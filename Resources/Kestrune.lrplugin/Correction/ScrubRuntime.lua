-- Kestrune correction module: ScrubRuntime.
-- The simulated plug-in plays this part at run time; this script does nothing.
local ScrubRuntime = {}

return ScrubRuntime
