# Warnings on everywhere; the build is kept free of them.
add_compile_options(-Wall -Wextra -Wpedantic)
