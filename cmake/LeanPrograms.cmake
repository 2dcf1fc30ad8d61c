# How the shipped programs are linked, chosen by what they keep resident
# (bench/overhead/run). A shared libstdc++ costs every process about 1.4 MiB of
# touched pages, most of it the loader resolving its symbol tables and
# relocations, while a program uses a small part of it: linked in, only that
# part comes along, and sections nothing refers to are dropped.
function(velmora_link_lean target)
  target_link_options(${target} PRIVATE -static-libstdc++ -Wl,--gc-sections -Wl,--as-needed)
endfunction()
