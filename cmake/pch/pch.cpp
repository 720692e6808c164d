// The one file each precompiled header is made from.
