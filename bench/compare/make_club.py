"""A club of N members with one open fee each, written into a data folder's fennick.db.

The rows follow bench/data_gen.cpp (the same names, birth dates, statuses and fee), so the side
by side comparison measures the data the in-process benchmarks use. Prints the club's id.
Usage: make_club.py DATABASE MEMBERS FEES_PER_MEMBER
"""
import sqlite3, sys, uuid
path, n, fees = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
db = sqlite3.connect(path)
F=["Anna","Ben","Clara","David","Emma","Felix","Greta","Hannes","Ida","Jonas","Klara","Lukas","Marie","Noah","Olga","Paul"]
L=["Müller","Schmidt","Schneider","Fischer","Weber","Meyer","Wagner","Becker","Schulz","Hoffmann","Schäfer","Koch","Bauer","Richter"]
club=str(uuid.uuid4()); cat=str(uuid.uuid4())
db.execute("INSERT INTO clubs (id,name,club_type) VALUES (?,'Benchmark e.V.','verein')",(club,))
db.execute("INSERT INTO fee_categories (id,club_id,name,amount) VALUES (?,?,'Erwachsene',6000)",(cat,club))
for i in range(n):
    mid=str(uuid.uuid4()); first=F[i%16]; last=L[(i//16)%14]
    dob="%04d-%02d-%02d"%(1950+i%60,1+i%12,1+i%28)
    db.execute("INSERT INTO club_members (id,club_id,member_number,first_name,last_name,email,date_of_birth,join_date,status,iban,bic) VALUES (?,?,?,?,?,?,?,'2015-04-01',?,'DE89370400440532013000','COBADEFFXXX')",
      (mid,club,str(i+1),first,last,f"{first}.{i}@example.org",dob,"inactive" if i%10==0 else "active"))
    for f in range(fees):
        db.execute("INSERT INTO member_fees (id,member_id,fee_category_id,amount,period_start,period_end,due_date) VALUES (?,?,?,6000,'2026-01-01','2026-12-31','2026-03-01')",(str(uuid.uuid4()),mid,cat))
db.commit()
print(club)
