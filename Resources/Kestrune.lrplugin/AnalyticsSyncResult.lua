-- Kestrune plug-in: AnalyticsSyncResult.
-- The simulated plug-in plays this part at run time; this script does nothing.
local AnalyticsSyncResult = {}

return AnalyticsSyncResult
