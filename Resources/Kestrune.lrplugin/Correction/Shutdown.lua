-- Kestrune correction module: Shutdown.
-- The simulated plug-in plays this part at run time; this script does nothing.
local Shutdown = {}

return Shutdown
