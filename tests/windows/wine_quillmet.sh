#!/bin/sh
# Runs the Windows program under wine, as if it were the program itself:
# the same arguments, standard streams and exit code.
exec "${QUILLMET_WINE:-wine}" "$QUILLMET_WINDOWS_EXE" "$@"
