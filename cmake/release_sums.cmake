# cmake -DFILES=<name;...> -DOUT=<file> -P release_sums.cmake, run in the folder of the files:
# OUT lists the SHA-256 of each, as sha256sum writes and `sha256sum -c` reads it (LF line ends).
cmake_minimum_required(VERSION 3.25)
set(sums "")
foreach(name IN LISTS FILES)
  file(SHA256 ${name} sum)
  string(APPEND sums "${sum}  ${name}\n")
endforeach()
file(WRITE ${OUT}.part "${sums}")
file(RENAME ${OUT}.part ${OUT})
