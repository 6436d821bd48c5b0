-- Quorvale 2.3: start of the correction runtime.
return {}
