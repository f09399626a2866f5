#!/bin/sh
# The files of a test batch are compiled as one, so a function at file scope
# (in an anonymous namespace, or static) of one file is seen by the files after
# it. Two such functions of one name in two files would not always fail to
# build: as overloads, a call in one file may quietly go to the other file's.
# Each name must therefore belong to one file of its batch.
# Run as: check_batched_names.sh <nm> <object folder of a batch>...
nm=$1
shift
status=0
for dir in "$@"; do
    objects=$(find "$dir" -name '*.o' | sort)
    if [ -z "$objects" ]; then
        echo "no objects in $dir"
        status=1
        continue
    fi
    # nm -l ends a symbol's line with a tab and the file and line of its
    # definition (the tests carry line tables).
    # Names clash only within one object (with VTR_UNITY_BUILD=OFF each file
    # is an object of its own).
    for o in $objects; do
        echo "OBJECT $o"
        "$nm" -C -l --defined-only "$o" || echo "NM FAILED $o"
    done | awk -F '\t' '
        /^OBJECT / { object = substr($0, 8); next }
        /^NM FAILED / { print "nm could not read " substr($0, 11); bad = 1; next }
        $1 ~ /^[0-9a-f]+ [tT] / {
            symbol = $1
            sub(/^[0-9a-f]+ [tT] /, "", symbol)
            sub(/^\(anonymous namespace\)::/, "", symbol)
            # Template arguments out: a function, not a member of a class.
            while (gsub(/<[^<>]*>/, "", symbol))
                ;
            if (!match(symbol, /^[A-Za-z_][A-Za-z0-9_]*\(/))
                next
            name = substr(symbol, 1, RLENGTH - 1)
            file = $2
            sub(/:[0-9]+$/, "", file)
            # Operators, and functions the compiler makes (one per object), aside.
            if (name == "operator" || name ~ /^__/ || file !~ /\/tests\//)
                next
            if (!((object, name, file) in seen)) {
                seen[object, name, file] = 1
                files[object, name] = files[object, name] "\n    " file
                if (++count[object, name] == 2)
                    clashes[object, name] = name
            }
        }
        END {
            for (key in clashes) {
                split(key, part, SUBSEP)
                print clashes[key] "() is defined at file scope in more than one file of " part[1] ":" files[key]
                bad = 1
            }
            exit bad
        }' || status=1
done
[ $status -eq 0 ] && echo "$# batches: every file-scope function name belongs to one file"
exit $status
