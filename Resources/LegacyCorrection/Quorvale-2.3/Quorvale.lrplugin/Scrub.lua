-- Quorvale: the hold-scrub runtime.
return {}
