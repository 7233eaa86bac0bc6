# Library source files compiled alone, outside their library's unity build (see ob7_library).
# None: the files of a library share no file-scope name (scripts/unity-clash-check lists
# any that do). A file whose helper, constant or alias must keep a name another file of its
# library also uses at file scope joins this list.
set(OB7_UNITY_SOLO_SOURCES)
