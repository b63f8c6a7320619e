// Replaced as the pure sources arrive.
