// Filled by the core sources.
