// replaced by the framework utilities
