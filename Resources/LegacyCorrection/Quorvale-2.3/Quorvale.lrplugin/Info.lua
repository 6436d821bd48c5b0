-- Quorvale correction module 2.3.
return {
	LrSdkVersion = 12.0,
	LrToolkitIdentifier = "com.corvanel.quorvale",
	LrPluginName = "Quorvale",
	LrInitPlugin = "Init.lua",
	VERSION = { major = 2, minor = 3, revision = 0 },
}
