-- Quorvale 2.4: start of the correction runtime.
return {}
