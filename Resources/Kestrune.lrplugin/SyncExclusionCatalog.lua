-- Kestrune plug-in: SyncExclusionCatalog.
# The Develop setting groups that a sync through the Kestrune button may leave out.
# One row a line, six columns separated by TAB characters:
#   section, id, parent (empty for a root), title, Lightroom's key of the title, setting-key patterns.
# A pattern ending in "*" matches keys that begin with the rest, one beginning with "*" keys that
# end with it; any other pattern matches the whole key. Lines that begin with "#" are comments.
#
# This file is data for the application; Lightroom never loads it.
Treatment & Profile	profile		Treatment & Profile	AgCameraRawNamedSettings/SaveNamedDialog/TreatmentAndProfile	ConvertToGrayscale,CameraProfile,CameraProfileDigest,Look*,ProfileName
Basic	basic		Basic		WhiteBalance,Temperature,Tint,Exposure2012,Contrast2012,Highlights2012,Shadows2012,Whites2012,Blacks2012,Texture,Clarity2012,Dehaze,Vibrance,Saturation
Basic	whiteBalance	basic	White Balance	AgCameraRawNamedSettings/SaveNamedDialog/WhiteBalance	WhiteBalance,Temperature,Tint,IncrementalTemperature,IncrementalTint
Basic	exposure	basic	Exposure	AgCameraRawNamedSettings/SaveNamedDialog/Exposure	Exposure2012
Basic	contrast	basic	Contrast	AgCameraRawNamedSettings/SaveNamedDialog/Contrast	Contrast2012
Basic	highlights	basic	Highlights	AgCameraRawNamedSettings/SaveNamedDialog/Highlights	Highlights2012
Basic	shadows	basic	Shadows	AgCameraRawNamedSettings/SaveNamedDialog/Shadows	Shadows2012
Basic	whites	basic	White Clipping	AgCameraRawNamedSettings/SaveNamedDialog/WhiteClipping	Whites2012
Basic	blacks	basic	Black Clipping	AgCameraRawNamedSettings/SaveNamedDialog/BlackClipping	Blacks2012
Basic	texture	basic	Texture	AgCameraRawNamedSettings/SaveNamedDialog/Texture	Texture
Basic	clarity	basic	Clarity	AgCameraRawNamedSettings/SaveNamedDialog/Clarity	Clarity2012
Basic	dehaze	basic	Dehaze	AgCameraRawNamedSettings/SaveNamedDialog/Dehaze	Dehaze
Basic	vibrance	basic	Vibrance	AgCameraRawNamedSettings/SaveNamedDialog/Vibrance	Vibrance
Basic	saturation	basic	Saturation	AgCameraRawNamedSettings/SaveNamedDialog/Saturation	Saturation
Curve	curve		Curve	AgCameraRawNamedSettings/SaveNamedDialog/ToneCurve	ToneCurve*,Parametric*,CurveRefineSaturation
Color Mixer	colorAdjustments		Color	AgCameraRawNamedSettings/SaveNamedDialog/ColorAdjustments	HueAdjustment*,SaturationAdjustment*,LuminanceAdjustment*
Color Mixer	hue	colorAdjustments	Hue	AgCameraRawNamedSettings/SaveNamedDialog/HueAdjustments	HueAdjustment*
Color Mixer	hslSaturation	colorAdjustments	Saturation	AgCameraRawNamedSettings/SaveNamedDialog/SaturationAdjustments	SaturationAdjustment*
Color Mixer	luminance	colorAdjustments	Luminance	AgCameraRawNamedSettings/SaveNamedDialog/LuminanceAdjustments	LuminanceAdjustment*
Color Mixer	pointColor	colorAdjustments	Point Color		PointColors*
Color Mixer	mixer		B&W Mix	AgCameraRawNamedSettings/SaveNamedDialog/GrayscaleMix	GrayMixer*
Color Grading	colorGrading		Color Grading	AgCameraRawNamedSettings/SaveNamedDialog/ColorGrading	ColorGrade*,SplitToning*
Detail	detail		Detail		Sharpness,Sharpen*,LuminanceSmoothing,LuminanceNoiseReduction*,ColorNoiseReduction*,Enhance*
Detail	sharpening	detail	Sharpening	AgCameraRawNamedSettings/SaveNamedDialog/Sharpening	Sharpness,Sharpen*
Detail	luminanceNoise	detail	Luminance Noise Reduction	AgCameraRawNamedSettings/SaveNamedDialog/LuminanceNoiseReduction	LuminanceSmoothing,LuminanceNoiseReduction*
Detail	colorNoise	detail	Color Noise Reduction	AgCameraRawNamedSettings/SaveNamedDialog/ColorNoiseReduction	ColorNoiseReduction*
Detail	enhance	detail	Enhance	AgCameraRawNamedSettings/SaveNamedDialog/Enhance	Enhance*
Lens Corrections	lensCorrections		Lens Corrections		LensProfile*,AutoLateralCA,LensManualDistortionAmount,VignetteAmount,VignetteMidpoint,Defringe*
Lens Corrections	lensProfile	lensCorrections	Lens Profile Corrections	AgCameraRawNamedSettings/SaveNamedDialog/LensProfileCorrections	LensProfile*
Lens Corrections	chromaticAberration	lensCorrections	Chromatic Aberration	AgCameraRawNamedSettings/SaveNamedDialog/ChromaticAberration	AutoLateralCA
Lens Corrections	lensDistortion	lensCorrections	Distortion	AgCameraRawNamedSettings/SaveNamedDialog/LensManualDistortion	LensManualDistortionAmount
Lens Corrections	lensVignetting	lensCorrections	Lens Vignetting	AgCameraRawNamedSettings/SaveNamedDialog/LensVignetting	VignetteAmount,VignetteMidpoint
Lens Corrections	defringe	lensCorrections	Defringe		Defringe*
Transform	transform		Transform	AgCameraRawNamedSettings/SaveNamedDialog/Transform	PerspectiveUpright,UprightVersion,Upright*,Perspective*
Transform	uprightMode	transform	Upright Mode	AgCameraRawNamedSettings/SaveNamedDialog/UprightMode	PerspectiveUpright,UprightVersion
Transform	uprightTransforms	transform	Upright Transforms	AgCameraRawNamedSettings/SaveNamedDialog/UprightTransforms	Upright*
Transform	manualTransform	transform	Manual Transform	AgCameraRawNamedSettings/SaveNamedDialog/ManualTransforms	PerspectiveVertical,PerspectiveHorizontal,PerspectiveRotate,PerspectiveScale,PerspectiveAspect,PerspectiveX,PerspectiveY
Lens Blur	lensBlur		Lens Blur	AgCameraRawNamedSettings/SaveNamedDialog/LensBlur	LensBlur*
Effects	effects		Effects		PostCropVignette*,Grain*
Effects	postCropVignetting	effects	Post-Crop Vignetting	AgCameraRawNamedSettings/SaveNamedDialog/PostCropVignetting	PostCropVignette*
Effects	grain	effects	Grain	AgCameraRawNamedSettings/SaveNamedDialog/Grain	Grain*
Remove	remove		Remove	AgCameraRawNamedSettings/SaveNamedDialog/Remove	RetouchInfo,RetouchAreas,RedEyeInfo
Remove	spotRemoval	remove	Remove, Heal and Clone	AgCameraRawNamedSettings/SaveNamedDialog/SpotRemoval	RetouchInfo,RetouchAreas
Remove	manualRemove	remove	Manual Remove	AgCameraRawNamedSettings/SaveNamedDialog/ManualRemove	RetouchAreas
Remove	redEye	remove	Red Eye		RedEyeInfo
Crop	crop		Crop	AgCameraRawNamedSettings/SaveNamedDialog/Crop	Crop*,HasCrop
Crop	cropRectangle	crop	Crop Rectangle		CropTop,CropLeft,CropBottom,CropRight,HasCrop
Crop	straightenAngle	crop	Straighten Angle	AgCameraRawNamedSettings/SaveNamedDialog/StraightenAngle	CropAngle
Crop	aspectRatio	crop	Aspect Ratio	AgCameraRawNamedSettings/SaveNamedDialog/CropAspectRatio	CropConstrainAspectRatio,CropConstrainToWarp
Process Version	processVersion		Process Version	AgCameraRawNamedSettings/SaveNamedDialog/ProcessVersion	ProcessVersion
Calibration	calibration		Calibration	AgCameraRawNamedSettings/SaveNamedDialog/Calibration	ShadowTint,RedHue,RedSaturation,GreenHue,GreenSaturation,BlueHue,BlueSaturation,CameraCalibration*
High Dynamic Range	hdr		HDR	AgCameraRawNamedSettings/SaveNamedDialog/HDR	HDREditMode,HDRMaxValue,SDR*
Masks	masks		Masks	AgCameraRawNamedSettings/SaveNamedDialog/MaskGroup	MaskGroupBasedCorrections,CircularGradientBasedCorrections,GradientBasedCorrections,PaintBasedCorrections
