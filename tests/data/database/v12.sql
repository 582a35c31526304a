-- A ledger written by schema version 12: bills, categories and icons only.
CREATE TABLE IF NOT EXISTS user_bill (id INTEGER PRIMARY KEY,userid TEXT,type INTEGER DEFAULT 0,remark TEXT,money NUMBER NOT NULL,status INTEGER,cateid INTEGER,time INTEGER,createtime INTEGER,updatetime INTEGER,assetid INTEGER,fromid INTEGER,targetid INTEGER,descinfo TEXT,extra TEXT);
CREATE TABLE IF NOT EXISTS category (id INTEGER PRIMARY KEY,name TEXT,type INTEGER DEFAULT 0,sort INTEGER DEFAULT 0,icon TEXT,userid TEXT);
CREATE TABLE IF NOT EXISTS category_icon (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,groupname TEXT,name TEXT,icon TEXT);
INSERT INTO user_bill (id,userid,type,remark,money,status,cateid,time,createtime,updatetime,assetid,fromid,targetid,descinfo,extra) VALUES (170000000000012345,'u1',0,'午饭',12.5,1,3,1600000000,1600000000,1600000000,-1,NULL,NULL,NULL,'null');
INSERT INTO user_bill (id,userid,type,remark,money,status,cateid,time,createtime,updatetime,assetid,fromid,targetid,descinfo,extra) VALUES (170000000000012346,'u1',1,'工资',8000,2,4,1600000100,1600000100,1600000100,-1,NULL,NULL,NULL,NULL);
INSERT INTO user_bill (id,userid,type,remark,money,status,cateid,time,createtime,updatetime,assetid,fromid,targetid,descinfo,extra) VALUES (170000000000012347,'',0,'deleted offline',3,0,3,1600000200,1600000200,1600000200,-1,NULL,NULL,NULL,NULL);
INSERT INTO category (id,name,type,sort,icon,userid) VALUES (3,'餐饮',0,1,'food','u1');
INSERT INTO category (id,name,type,sort,icon,userid) VALUES (4,'工资',1,2,'salary','u1');
INSERT INTO category_icon (groupname,name,icon) VALUES ('g','food','food.png');
