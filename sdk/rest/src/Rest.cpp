// The REST layer's first source; its models and plumbing join it here.
