// The error texts that the mesh readers and writers share. Callers may match
// on them, so they stay fixed.
#ifndef MESH_INTERNAL_FILE_ERRORS_H_
#define MESH_INTERNAL_FILE_ERRORS_H_

// The file to import could not be opened.
inline constexpr char kCouldNotOpenInput[] = "Could not open input file.";
// The file to export to could not be opened.
inline constexpr char kCouldNotOpenOutput[] = "Could not open output file.";
// An export whose data did not all reach the file (a full disk, say).
inline constexpr char kCouldNotWrite[] = "Could not write output file.";

#endif  // MESH_INTERNAL_FILE_ERRORS_H_
