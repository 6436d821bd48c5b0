-- Kestrune for Lightroom Classic: what Lightroom reads to list and load the plug-in.
return {
	LrSdkVersion = 13.0,
	LrSdkMinimumVersion = 13.0,
	LrToolkitIdentifier = "com.kestrune.lightroom",
	LrPluginName = "Kestrune",
	LrInitPlugin = "Correction/Init.lua",
	LrForceInitPlugin = true,
	LrEnablePlugin = "Correction/Init.lua",
	LrDisablePlugin = "Correction/Shutdown.lua",
	LrMetadataProvider = "Metadata.lua",
	VERSION = { major = 1, minor = 0, revision = 0, build = 0 },
}
