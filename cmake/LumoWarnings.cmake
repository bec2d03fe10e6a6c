# Our own code builds warning-free; third-party headers come in as SYSTEM.
add_library(lumo_warnings INTERFACE)
target_compile_options(lumo_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
