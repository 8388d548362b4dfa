// The NVR models' first source; the models join it here.
