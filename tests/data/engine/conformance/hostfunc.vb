echo pad("ab") & "," & pad("ab", 3) & "," & pad("ab", 4, "-") & "," & pad(7)
