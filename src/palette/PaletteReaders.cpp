// Palette file readers.
