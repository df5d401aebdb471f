// Placeholder, filled in below.
